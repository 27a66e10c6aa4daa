// Listing a folder on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/system.h"

namespace imgb64::platform {

// Every entry except "." and "..", names in UTF-8 (see utf8FromWide), sorted
// byte-wise. A reparse point (symbolic link, junction) is never a folder. A
// failure reads "OP PATH: description": "readdir" with the description of error
// 3 (path not found) when the path names a file, "open" when the folder cannot
// be opened, "GetFileInformationByHandleEx" when reading its entries fails.
// The folder is looked up by the extended-length form of its path (see
// extendedPath).
Result<std::vector<DirEntry>> listFolderEntries(const std::string& path);

// Whether entry attributes name a real folder: a folder that is no reparse point.
bool isRealFolder(uint32_t attributes);

// Whether an entry's attributes and reparse tag name a symbolic link or a
// junction; other reparse points (files kept in the cloud, say) are read as
// they are.
bool isLinkEntry(uint32_t attributes, uint32_t reparseTag);

}  // namespace imgb64::platform
