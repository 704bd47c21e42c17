// Hands web, mail and telephone links to the user's default application. Registered with the
// host for links in the workbench's content; other kinds of address are refused, so no link
// can start a local program or open a local file.
#pragma once

#include <string>

namespace sparkbench {

bool isOpenableLink(const std::string& uri);

// False when the link is refused or no application takes it.
bool openLink(const std::string& uri);

}  // namespace sparkbench
