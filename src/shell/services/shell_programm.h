#pragma once

#include <string>

#include "shell/services/opener.h"

namespace zorella {

// Opens a document or an address with the desktop's associated program.
// A `target` that starts with an address scheme ("http:", "mailto:"; at least
// two letters before the colon) is opened as an address, as it is; anything
// else as a local file, by its absolute path. The result is whether the
// opener could start something; callers may ignore it. Never runs a command.
bool ShellProgramm(Opener& opener, const std::string& target);

// The targets of the contact labels: Label10 the web address as it is,
// Label15 "mailto:" followed by the mail address.
std::string WebSiteTarget();
std::string MailTarget();

// The file list's double click: opens the clicked file (by absolute path).
// False, and nothing opened, when no file has been clicked yet.
bool OpenClickedFile(Opener& opener, const std::string& clicked_file);

}  // namespace zorella
