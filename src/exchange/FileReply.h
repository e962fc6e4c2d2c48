// The answer of the put-file and open-file dialogs as the file handlers keep it: the platform's
// reply (good, type, folder reference, name).
#pragma once

#include "StandardFile.h"

using FileReply = SFReply;
