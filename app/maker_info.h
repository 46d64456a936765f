// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace corvane {

// Who makes and supports the program, as the About box, the web-site command and the
// identification messages name it. The window program may override these from its resource
// file; the defaults are neutral.
struct MakerInfo {
    std::string name = "Corvane Traffic Systems";
    std::string addressLine1 = "1 Signal Way";
    std::string addressLine2 = "Springfield";
    std::string telephone = "Tel: +1 555 0100";
    std::string fax = "Fax: +1 555 0101";
    std::string email = "support@corvane.example";
    std::string webAddress = "https://corvane.example";
};

inline const MakerInfo& DefaultMakerInfo() {
    static const MakerInfo info;
    return info;
}

}  // namespace corvane
