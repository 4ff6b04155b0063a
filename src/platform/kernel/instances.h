// Module and procedure instances.
//
// The program has one module instance. A procedure instance on the original platform was a thunk
// that loaded the module's data segment; with one flat address space the instance is the
// procedure itself, but each one is recorded until FreeProcInstance so that a leaked or doubly
// freed instance can be found.
#pragma once

#include "platform/types.h"

namespace zirt::platform {

// The handle of the program's module instance; never 0 and never a global memory handle.
HINSTANCE program_instance();
bool is_module_instance(HINSTANCE instance);

void register_proc_instance(const void* procedure);
// False when the procedure has no outstanding instance.
bool release_proc_instance(const void* procedure);
unsigned live_proc_instances();

// Test seam: the nth MakeProcInstance from now (1 = the next one) fails, as making the thunk could
// on the original platform. 0 cancels a pending failure.
void fail_nth_proc_instance(unsigned nth);
// The instances still to be made before that failure; 0 once it has happened or when none is set.
unsigned pending_proc_instance_failure();
bool proc_instance_failure_due();

}  // namespace zirt::platform

// Returns the procedure as its own instance, or null when the procedure is null, the instance is
// not the program's module or an injected failure is due.
template <typename Procedure>
Procedure MakeProcInstance(Procedure procedure, HINSTANCE instance) {
    if (procedure == nullptr || !zirt::platform::is_module_instance(instance) ||
        zirt::platform::proc_instance_failure_due()) {
        return nullptr;
    }
    zirt::platform::register_proc_instance(reinterpret_cast<const void*>(procedure));
    return procedure;
}

template <typename Procedure>
void FreeProcInstance(Procedure procedure) {
    if (procedure != nullptr) {
        zirt::platform::release_proc_instance(reinterpret_cast<const void*>(procedure));
    }
}
