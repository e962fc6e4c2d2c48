/*
 * Turns a failure while reading or writing a scene file into a refusal that names the file and the
 * reason. WithSceneFileRefusal runs the action and, on an exception, cleans up and hands over to
 * RethrowAsSceneFileRefusal. That one lets silent and foreign exceptions through and has
 * SceneFileReason word the rest.
 */
#include "file/SceneFileRefusals.h"

#include "DEErrors.h"
#include "DETException.h"
#include "ImportNotice.h"
#include "Refusal.h"
#include "FileRefusals.h"

namespace {

// The system's text of an error ("the disk is full"); empty for one that has none (an exception
// made from a message, or of the scene library, carries none).
std::string SystemText(OSErr err) {
  Str255 text;
  return OSErrorText(err, text) ? PStrToStd(text) : std::string();
}

}  // namespace

std::string SceneFileReason(const CException& exception, SceneFileWork work, const std::string& path) {
  const OSErr err = exception.GetError();
  if (work == SceneFileWork::kWriting) {
    const std::string reason = WriteFailureReason(err, path);
    if (!reason.empty()) return AsSentence(reason);
    return RefusalSentence("the 3D scene library could not write it");
  }
  const std::string system = SystemText(err);
  return RefusalSentence(system.empty() ? "the 3D scene library could not read it" : system);
}

bool IsSilentException(const CException& exception) {
  // A CException that is not a DETException gives null here and so counts as one to report.
  const auto* program = dynamic_cast<const DETException*>(&exception);
  return program && (program->GetCode() == kDEErrorNone || program->GetCode() == kDEErrorUnspecified);
}

void RethrowAsSceneFileRefusal(SceneFileWork work, const std::string& path,
                               const vlfiles::Replacement::NotPutBackList* notPutBack) {
  // Raising the exception in flight again sorts it by type, so a call outside a catch would end
  // the program.
  try {
    throw;
  } catch (CException& e) {
    if (IsSilentException(e)) throw;
    RefuseImport(path, (notPutBack ? PutBackFailureSentence(*notPutBack) : std::string()) + SceneFileReason(e, work, path),
                 work == SceneFileWork::kReading ? kDEErrorErrorReadingModelFile : kDEErrorErrorWritingModelFile);
  }
}

void WithSceneFileRefusal(SceneFileWork work, const std::string& path, const std::function<void()>& action,
                          const std::function<void()>& cleanUp, const vlfiles::TemporaryFile* written) {
  vlcore::ClearRefusal();
  try {
    action();
  } catch (...) {
    // Cleaning up comes before the list of what was not put back is read; an exception from
    // cleanUp would replace the failure being handled.
    if (cleanUp) cleanUp();
    RethrowAsSceneFileRefusal(work, path, written ? &written->NotPutBack() : nullptr);
  }
}
