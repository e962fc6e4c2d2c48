// The numbers of the model's editing commands (the menus' in resources/shell.vlr; the swept array
// is sent as a command), for tests that give commands as the user does, and the words every
// refusal for memory holds. Kept in one place: test sources share unity batches, where two files'
// own copies would collide.
#pragma once

#include <string>

enum : long {
  cmdDuplicate = 3000,
  cmdLinearArray = 3001,
  cmdCircularArray = 3002,
  cmdWallify = 3005,
  cmdSweptArray = 3008,
  cmdFlip = 5002,
  cmdGroup = 5005,
  cmdUngroup = 5006,
};

inline const std::string kNoMemory = "there is not enough memory";
