/*
 * Throws each kind of exception the program knows and checks what the user is told: which alert
 * appears, with which texts, or whether there is only silence or a beep. Most tests go through
 * ThrowAndReport, which catches like an event step and hands the exception to ReportException; the
 * results are then read from the alert log, the alert texts and the beep count. Those are shared
 * state, so they are reset for each test, and the log again between the cases of a loop. The
 * remaining tests cover rethrowing under a new code, the message box of Report and the QD3D error
 * handler.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "AlertSink.h"
#include "Alerts.h"
#include "AppResources.h"
#include "CApplication.h"
#include "DETException.h"
#include "ExceptionReporting.h"
#include "Memory.h"
#include "MenuHighlight.h"
#include "Q3Types.h"

namespace {

// Quit only counts here, so a test can show that reporting an error did not ask the application to
// end.
struct QuitCounter : CApplication {
  int quits = 0;
  void Quit() override { ++quits; }
};

class Exceptions : public ::testing::Test {
 protected:
  void SetUp() override {
    vlres::InstallApplicationResources();
    vlalert::ClearLog();
    vlui::ResetBeepCount();
    gAlertsSuppressed = false;
  }
  // The flag is global, and a test that ends with it set would silence the alerts of the tests
  // after it.
  void TearDown() override { gAlertsSuppressed = false; }

  // Runs body, catches what it throws as an event step does, and reports it.
  template <class F>
  void ThrowAndReport(F body) {
    // The catch is by reference to the base class, so ReportException still sees the derived
    // exception. FAIL returns from this helper only; the calling test goes on.
    try {
      body();
      FAIL() << "nothing was thrown";
    } catch (CException& e) {
      ReportException(e);
    }
  }

  QuitCounter app;
};

}  // namespace

TEST_F(Exceptions, AlertTextsByCode) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int alert;
    // t0 says what went wrong, chosen by the code; t1 is the message thrown with it; t2 is the
    // reason, chosen by the system error, with a general text when there is none or it is not
    // known.
    std::string t0, t1, t2;
  } cases[] = {
      {"nil pointer", [] { ThrowIfNil(nullptr); }, 4003, "of an internal programming error", "",
       "an unknown error occurred"},
      {"file system", [] { ThrowIfOSErr(-43, kDEErrorFileSystemError); }, 4003, "because of a file system error", "",
       "the file could not be found"},
      {"-5000 as -45", [] { ThrowIfOSErr(-5000, kDEErrorErrorReadingFile); }, 4003,
       "Velmora was unable to read the file", "", "the file is locked"},
      {"-50 unknown", [] { ThrowIfOSErr(-50, kDEErrorErrorWritingFile); }, 4003,
       "Velmora was unable to write the file", "", "an unknown error occurred"},
      {"texture", [] { ThrowError(kDEErrorErrorReadingTextureFile, Str255("t.pct")); }, 4003,
       "there was an error while reading a texture file", "t.pct", "an unknown error occurred"},
      {"material resource", [] { ThrowError(kDEErrorErrorWritingMaterialResource, Str255("")); }, 4003,
       "Velmora could not write the Material Resource", "", "an unknown error occurred"},
      {"no row", [] { ThrowError(-9980, Str255("")); }, 4003, "of an unspecified error", "", "an unknown error occurred"},
      {"file stream", [] {
         // The temporary file is empty, so one read sets its end-of-file mark, and that is enough
         // for ThrowIfFileError to throw.
         std::FILE* f = std::tmpfile();
         std::fgetc(f);  // end of file
         try {
           ThrowIfFileError(f, kDEErrorErrorReadingModelFile);
         } catch (...) {
           // The stream is closed on the way out, and the bare throw passes the same exception on
           // with its type intact.
           std::fclose(f);
           throw;
         }
       },
       4003, "Velmora was unable to read the file", "", "an input or output error occurred"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vlalert::ClearLog();
    ThrowAndReport(c.body);
    ASSERT_EQ(vlalert::Log().size(), 1u);
    EXPECT_EQ(vlalert::Log()[0].id, c.alert);
    EXPECT_EQ(vlui::AlertText(0), c.t0);
    EXPECT_EQ(vlui::AlertText(1), c.t1);
    EXPECT_EQ(vlui::AlertText(2), c.t2);
  }
}

TEST_F(Exceptions, CodesWithAlertsOfTheirOwnAndSilentCodes) {
  struct Case {
    std::int32_t code;
    int alert;  // 0: none
  } cases[] = {{kDEErrorQD3DInternal, 4016}, {kDEErrorNotAValidVelmoraFile, 4010}, {-9972, 4018}, {-9971, 4019},
               {kDEErrorNone, 0},           {kDEErrorUnspecified, 0},           {kDEErrorSilent, 0}, {kDEErrorLastError, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.code);
    vlalert::ClearLog();
    ThrowAndReport([&] { ThrowError(c.code, Str255("why")); });
    if (c.alert == 0) {
      EXPECT_TRUE(vlalert::Log().empty());
    } else {
      ASSERT_EQ(vlalert::Log().size(), 1u);
      EXPECT_EQ(vlalert::Log()[0].id, c.alert);
    }
  }
  EXPECT_EQ(vlui::AlertText(0), "why");  // -9971 shows the message as its first text
  EXPECT_EQ(app.quits, 0);
}

TEST_F(Exceptions, NoCodeEndsTheProgramOrQuitsTheApplication) {
  // Told as an event step tells it, in front and in the background; the program goes on.
  for (bool background : {false, true}) {
    gAlertsSuppressed = background;
    for (std::int32_t code : {kDEErrorInitializationFailed, kDEErrorReadingApplicationResource,
                              kDEErrorErrorWritingMaterialPrefFile, kDEErrorErrorReadingFile}) {
      SCOPED_TRACE(code);
      vlalert::ClearLog();
      EXPECT_NO_THROW(ThrowAndReport([code] { ThrowError(code, Str255("")); }));
      // In the background no alert may appear.
      EXPECT_EQ(vlalert::Log().size(), background ? 0u : 1u);
    }
  }
  // The beep count is not reset between the two passes: eight reports give four beeps, as many as
  // the background reports that showed no alert.
  EXPECT_EQ(vlui::BeepCount(), 4);
  EXPECT_EQ(app.quits, 0);
}

TEST_F(Exceptions, AMaterialPreferenceFileRefusedForAReasonOfItsOwnIsToldInItsWords) {
  // The loop above throws this same code with an empty message. Here the message is not empty, and
  // it appears as the second text, not the first.
  ThrowAndReport([] { ThrowError(kDEErrorErrorWritingMaterialPrefFile, Str255("why")); });
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, 4020);  // a file refused for a reason of its own
  EXPECT_EQ(vlui::AlertText(1), "why");
  EXPECT_EQ(app.quits, 0);
}

TEST_F(Exceptions, RethrowKeepsMessageAndOSErrorButTakesTheContext) {
  // Two try blocks are needed because an exception thrown from a handler is not caught by its own
  // try, only by the one around it.
  try {
    try {
      ThrowIfOSErr(-39, kDEErrorErrorReadingFile);
    } catch (CException& e) {
      RethrowAsDETException(e, kDEErrorErrorReadingModelFile);
    }
  } catch (DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingModelFile);
    EXPECT_EQ(e.GetOSError(), -39);
  }
  try {
    try {
      // Failure throws a plain class library exception. It comes out as exactly a DETException,
      // with its error number kept as the system error.
      Failure(-36, 0);
    } catch (CException& e) {
      RethrowAsDETException(e, kDEErrorErrorWritingFile);
    }
  } catch (DETException& e) {
    EXPECT_EQ(e.BedVirtualGetClassInfo(), DETException::ClassInfo());
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
    EXPECT_EQ(e.GetOSError(), -36);
  }
  try {
    try {
      ThrowQD3DException(-28490, Str255("q"));
    } catch (CException& e) {
      RethrowAsDETException(e, kDEErrorErrorReadingFile);
    }
  } catch (DETQ3Exception& e) {
    // Catching by this type shows that a QD3D exception stays one and only its code is replaced.
    EXPECT_EQ(e.GetCode(), kDEErrorErrorReadingFile);
  }
}

TEST_F(Exceptions, ReportShowsOneMessageBoxPerException) {
  DETException e(kDEErrorErrorWritingModelFile, Str255("x"));
  e.Report("/src/model/VLDocument.cpp", 42);
  // The second call on the same object adds no box, which the log size of 1 confirms.
  e.Report("/src/model/VLDocument.cpp", 42);
  ASSERT_EQ(vlalert::Log().size(), 1u);
  const auto& box = vlalert::Log()[0];
  EXPECT_EQ(box.kind, "messagebox");
  EXPECT_EQ(box.title, "Velmora Error");
  ASSERT_EQ(box.texts.size(), 1u);
  // The path is cut to the file name, and the code is printed as 32 bits in hexadecimal: FFFFD8FD
  // is -9987.
  EXPECT_EQ(box.texts[0],
            "VL Exception in File: VLDocument.cpp Line: 42\nError = 0xFFFFD8FD\n"
            "Possible low resource problem, save work and exit");

  DETQ3Exception q(kQ3ErrorOutOfMemory, Str255(""));
  q.Report("a/b.cpp", 7);
  // Index 1, because the box of the first exception is still in the log. A new exception object
  // gets a box of its own.
  EXPECT_EQ(vlalert::Log()[1].title, "QD3D Error");
  EXPECT_NE(vlalert::Log()[1].texts[0].find("Error = -28491 - kQ3ErrorOutOfMemory"), std::string::npos);
  Str255 name;
  EXPECT_TRUE(q.GetErrorText(name));
  DETQ3Exception unknown(12345, Str255(""));
  EXPECT_FALSE(unknown.GetErrorText(name));
  // An unknown number gives a null pointer, not an empty string, so a caller has to test the
  // result before using it as text.
  EXPECT_EQ(GetQ3ErrorName(12345), nullptr);
  EXPECT_STREQ(GetQ3ErrorName(kQ3ErrorNone), "kQ3ErrorNone");
}

TEST_F(Exceptions, PlainClassLibraryExceptionsGoToTheApplicationsAlert) {
  // A menu is highlighted first so the test can see that reporting an error clears it.
  PortHighlightMenu(5);
  ThrowAndReport([] { Failure(-108, 0); });
  EXPECT_EQ(PortHighlightedMenu(), 0);
  EXPECT_EQ(vlalert::Log().size(), 1u);
  vlalert::ClearLog();
  ThrowAndReport([] { Failure(1, 0); });  // error 1 is silent
  EXPECT_TRUE(vlalert::Log().empty());
}

TEST_F(Exceptions, QD3DErrorHandlerThrows) {
  EXPECT_THROW(DEErrorHandler(kQ3ErrorInternalError, kQ3ErrorInternalError, 0), DETQ3Exception);
  // The second argument may be 0 and the handler still throws. The report ends in 4016, the alert
  // that kDEErrorQD3DInternal also shows.
  ThrowAndReport([] { DEErrorHandler(kQ3ErrorInternalError, 0, 0); });
  EXPECT_EQ(vlalert::Log().back().id, 4016);
}
