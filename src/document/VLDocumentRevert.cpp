// Revert to Saved: the document's file opened again as a new document, which takes this one's
// place. Opening is what makes a document of a file (its objects, phases, materials, saved views
// and settings, with every default a file leaves unsaid), so the reverted document is the saved
// one whatever was changed since; reading into this document in place would have to undo each
// change by hand.
#include <new>

#include "CWindow.h"
#include "DETException.h"
#include "ImportNotice.h"
#include "StandardFile.h"
#include "Unwinding.h"
#include "VLANSIDataFile.h"
#include "VLDocument.h"

Boolean VLDocument::Revert() {
  if (!itsFile) return false;
  SFReply reply;
  // A path a reply cannot name is told with the file's name, as a file that cannot be read is.
  if (!vlui::FillOpenReply(itsFile->GetPath(), &reply)) RefuseFile(itsFile->GetPath(), bdNamErr);
  CDirectorOwner* owner = GetOwner();
  Owned<VLDocument> reverted(new (std::nothrow) VLDocument);
  ThrowIfNil(reverted.get());
  // A file that cannot be read, or a document that cannot be made whole, leaves this one as it
  // was: the new one goes, and the window in front publishes its state again (the new one took
  // the published state over), whichever window of this document it is.
  CatchFailures(
      [&] {
        reverted->InitNewDocument(owner, printable, 0);
        // What the file holds replaces the document only when it is all there.
        reverted->RequireWholeFile();
        reverted->OpenFile(&reply);
      },
      [&](std::exception_ptr failure) {
        reverted.reset();
        std::rethrow_exception(failure);
      });
  VLDocument* document = reverted.release();  // the owner's now

  // The new window takes the place and size of this one, in front; when it cannot, the new one
  // goes and this one stays.
  CatchFailures(
      [&] {
        CWindow* window = document->GetWindow();
        if (!window || !itsWindow) return;
        Rect content;
        itsWindow->GetContentRect(&content);
        window->SetSize(SInt16(content.right - content.left), SInt16(content.bottom - content.top));
        window->MoveTo(content.left, content.top);
        window->Select();
      },
      [&](std::exception_ptr failure) {
        document->Close(false);
        std::rethrow_exception(failure);
      });
  // What was changed is given up: this document closes without a question.
  const Boolean wasChanged = dirty;
  dirty = false;
  if (!Close(false)) {
    dirty = wasChanged;
    document->Close(false);
    return false;
  }
  return true;
}
