// Why a file could not be saved or opened, as the sentences of string list 2210 give it: each
// names the file or folder that refused, which the error code alone cannot.
#pragma once

#include <string>

#include "MacTypes.h"
#include "PString.h"

// String list 2210 and its items.
enum FileRefusalItem : SInt16 {
  kFileRefusals = 2210,
  kNoPermissionInFolder = 1,
  kTargetIsAFolder,
  kNoSuchFolder,
  kNotADocument,
  kFolderNotADocument,
  kDxfNotADocument,
  kDwgNotADocument,
};

// Item of string list 2210 with the file or folder (a path or name, UTF-8) in place of ^0.
Str255 FileRefusal(SInt16 item, const std::string& file);
// The sentence for a file that could not be written at path for the file system's error err: no
// permission in its folder (permErr, wPrErr), a missing folder (dirNFErr), a folder where the file
// would be (notAFileErr); empty for any other error, which its own text tells.
Str255 WriteRefusal(OSErr err, const std::string& path);
