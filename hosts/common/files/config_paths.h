// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vex::hosts {

// $HOME when it is set and not empty, else the home the password database gives this user;
// nothing when neither is known.
std::optional<std::string> homeDirectory();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config. A relative value is ignored,
// as the XDG rules say.
std::optional<std::string> configHome();

// Where this game keeps its files: configHome()/vexaron.
std::optional<std::string> configDirectory();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::optional<std::string> dataHome();

// Where the window keeps the games it played: dataHome()/vexaron/replays.
std::optional<std::string> replaysDirectory();

// Makes one of our own folders and whatever is missing above it, but never the home itself: a
// home that is not there (system users have /nonexistent) is no place to start one. Empty when
// the folder is there, else why it is not.
std::string makeOwnFolder(const std::string& folder);

// The XDG_PICTURES_DIR line of a user-dirs.dirs file: `XDG_PICTURES_DIR="$HOME/Pictures"` or an
// absolute path in quotes. Nothing when the file does not name an absolute folder.
std::optional<std::string> picturesDirFromUserDirs(std::string_view text, const std::string& home);

// $XDG_PICTURES_DIR when absolute, else what configHome()/user-dirs.dirs says; nothing when
// neither names a folder.
std::optional<std::string> picturesDirectory();

}  // namespace vex::hosts
