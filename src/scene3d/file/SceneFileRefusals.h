// Why a scene file (3DMF) could not be read or written, told as the drawing import and the native
// save tell it: the file named, then the reason the scene library or the system gave, in the
// message of the program exception ("“house.3dmf”: The disk is full."), which alert 4020 shows
// after the sentence of its error code.
#pragma once

#include <functional>
#include <string>

#include "CException.h"
#include "TemporaryFile.h"

enum class SceneFileWork { kReading, kWriting };

// The reason, as a sentence of its own. Reading: the scene library's refusal noted since the
// caller cleared it (vlcore::ClearRefusal), else the system's error the exception carries.
// Writing: the system's error first, naming the folder that refused as the native save names it
// (WriteFailureReason for `path`), then the scene library's refusal. Without either, that the
// scene library could not read or write the file.
std::string SceneFileReason(const CException& exception, SceneFileWork work, const std::string& path);

// An exception that tells the user nothing: the program exception with code kDEErrorNone (an
// open abandoned) or kDEErrorUnspecified (a write the user stopped).
bool IsSilentException(const CException& exception);

// Inside a catch: raises the exception being handled again as the program exception with the
// context kDEErrorErrorReadingModelFile or kDEErrorErrorWritingModelFile and the message
// "“name”: Reason." for the file at `path` (RefuseImport), after what the writing could not put
// back (notPutBack, when given). A silent exception, and anything that is not a class-library
// exception, passes on unchanged.
[[noreturn]] void RethrowAsSceneFileRefusal(SceneFileWork work, const std::string& path,
                                            const vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);

// Runs `action` on the file at `path` with the scene library's refusal cleared first, so that the
// reason is the one it notes. On any failure `cleanUp` (when given) runs, then the failure goes on
// as RethrowAsSceneFileRefusal raises it, telling what the writing's temporary file could not put
// back (vlfiles::TemporaryFile::NotPutBack) when one is given.
void WithSceneFileRefusal(SceneFileWork work, const std::string& path, const std::function<void()>& action,
                          const std::function<void()>& cleanUp = {}, const vlfiles::TemporaryFile* written = nullptr);
