// Telnet's command and option bytes as a host sends them, and the commands and subnegotiations
// the tests write with them.
#pragma once

#include <string>

namespace zirt::testing::telnet {

// Spells telnet's one-byte codes as char constants, which the helpers below join into strings a
// test can send as they are.
inline constexpr char IAC = '\xff';
inline constexpr char DONT = '\xfe';
inline constexpr char DO = '\xfd';
inline constexpr char WONT = '\xfc';
inline constexpr char WILL = '\xfb';
inline constexpr char SB = '\xfa';
inline constexpr char GA = '\xf9';
inline constexpr char AYT = '\xf6';
inline constexpr char NOP = '\xf1';
inline constexpr char SE = '\xf0';
inline constexpr char EOR = '\xef';

inline constexpr char ECHO = 1;
inline constexpr char SGA = 3;
inline constexpr char TTYPE = 24;
inline constexpr char EOR_OPTION = 25;
inline constexpr char NAWS = 31;
inline constexpr char NEW_ENVIRON = 39;
inline constexpr char CHARSET = 42;
inline constexpr char MCCP2 = 86;
inline constexpr char GMCP = '\xc9';

inline std::string cmd(char verb, char option) {
    return {IAC, verb, option};
}

// The data goes in as given: an IAC byte within it is not doubled, so a caller that wants one
// there doubles it first.
inline std::string sub(char option, const std::string& data) {
    return std::string{IAC, SB, option} + data + std::string{IAC, SE};
}

// The leading zero byte is telnet's IS; it is made by count, since a string built from a literal
// would stop at it.
inline std::string type_is(const std::string& name) {
    return sub(TTYPE, std::string(1, '\0') + name);
}

}  // namespace zirt::testing::telnet
