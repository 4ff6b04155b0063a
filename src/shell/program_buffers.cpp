/*
 * Obtains five locked global blocks and hands out ten pointers into them: one each for result,
 * work, scratch and text, and six that share the request block. The handles stay private here,
 * because freeing goes by handle while other code needs only the pointers. When memory runs out,
 * alloc_global_block calls release_program_resources, which comes back into free_program_buffers,
 * so a partial set is undone before allocate_program_buffers returns false.
 */
#include "shell/program_buffers.h"

#include "shell/startup.h"
#include "shell/warnings.h"

char* resultBuffer = nullptr;
char* requestCharacter = nullptr;
char* requestPassword = nullptr;
char* requestAddress = nullptr;
char* requestPort = nullptr;
char* requestScript = nullptr;
char* logFilePath = nullptr;
char* workBuffer = nullptr;
char* scratchBuffer = nullptr;
char* textBuffer = nullptr;

namespace {

HGLOBAL resultBlock = 0;
HGLOBAL requestBlock = 0;
HGLOBAL workBlock = 0;
HGLOBAL scratchBlock = 0;
HGLOBAL textBlock = 0;

// Strings lie back to back, 128 bytes each: requestCharacter at offset 0, requestPassword at 128,
// logFilePath at 640, ending at 768, which is REQUEST_BLOCK_SIZE. Another string needs that size
// raised too.
void point_into_request_block(char* block) {
    char** strings[] = {&requestCharacter, &requestPassword, &requestAddress,
                        &requestPort,      &requestScript,   &logFilePath};
    for (char** string : strings) {
        *string = block;
        block += REQUEST_STRING_SIZE;
    }
}

}  // namespace

char* alloc_global_block(HGLOBAL* handle, DWORD size) {
    char* block = new_global_block(handle, size);
    if (block == nullptr) {
        release_program_resources("Insufficient memory");
    }
    return block;
}

// A failure has already released the blocks had so far, so each step only stops.
bool allocate_program_buffers() {
    resultBuffer = alloc_global_block(&resultBlock, RESULT_BUFFER_SIZE);
    if (resultBuffer == nullptr) {
        return false;
    }
    char* request = alloc_global_block(&requestBlock, REQUEST_BLOCK_SIZE);
    if (request == nullptr) {
        return false;
    }
    point_into_request_block(request);
    workBuffer = alloc_global_block(&workBlock, WORK_BUFFER_SIZE);
    if (workBuffer == nullptr) {
        return false;
    }
    scratchBuffer = alloc_global_block(&scratchBlock, SCRATCH_BUFFER_SIZE);
    if (scratchBuffer == nullptr) {
        return false;
    }
    textBuffer = alloc_global_block(&textBlock, TEXT_BUFFER_SIZE);
    return textBuffer != nullptr;
}

void free_program_buffers() {
    HGLOBAL* blocks[] = {&textBlock, &scratchBlock, &workBlock, &requestBlock, &resultBlock};
    for (HGLOBAL* block : blocks) {
        // After a partial allocation the later handles are still 0 and are passed on as such.
        free_global_block(*block);
        *block = 0;
    }
    resultBuffer = requestCharacter = requestPassword = requestAddress = nullptr;
    requestPort = requestScript = logFilePath = nullptr;
    workBuffer = scratchBuffer = textBuffer = nullptr;
}
