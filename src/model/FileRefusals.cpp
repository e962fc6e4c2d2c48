#include "FileRefusals.h"

#include "FilePaths.h"
#include "Resources.h"

Str255 FileRefusal(SInt16 item, const std::string& file) {
  Str255 text;
  PortGetListString(text, kFileRefusals, item);
  std::string sentence = PStrToStd(text);
  const std::size_t at = sentence.find("^0");
  if (at != std::string::npos) sentence.replace(at, 2, Utf8ToMacRoman(file));
  return Str255(sentence.substr(0, 255));
}

Str255 WriteRefusal(OSErr err, const std::string& path) {
  if (err == permErr || err == wPrErr) return FileRefusal(kNoPermissionInFolder, vlfiles::ParentFolder(path));
  if (err == dirNFErr) return FileRefusal(kNoSuchFolder, vlfiles::ParentFolder(path));
  if (err == notAFileErr) return FileRefusal(kTargetIsAFolder, path);
  return Str255();
}
