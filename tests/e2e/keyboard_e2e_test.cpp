// The real binary in a pseudo-terminal that answers the keyboard query as a
// terminal with the keyboard enhancement protocol, or with xterm's
// modifyOtherKeys, or not at all (libvterm alone): the mode is turned on, Esc
// and Alt keys are told apart, and every way out (an orderly end, Ctrl-C,
// Ctrl-Z, each fatal signal) leaves the terminal and its keyboard mode as
// found. The same while the game waits for the terminal's answers at
// start-up: a signal, a resize or a Ctrl-Z then, and answers that come late
// or cut in two, change none of that, and no answer turns into keys. Also:
// an Esc typed while "READY !" shows is thrown away.
#include <gtest/gtest.h>

#include "e2e/game_driver.h"
#include "e2e/pty_test.h"

namespace {

struct Kind {
  const char* name;
  PtyKeyboard keyboard;
};
const std::vector<Kind> kinds = {{"enhancement protocol", PtyKeyboard::enhanced},
                                 {"modifyOtherKeys", PtyKeyboard::otherKeys},
                                 {"neither", PtyKeyboard::none}};

class KeyboardEndToEnd : public PtyTest {
 protected:
  void restart(PtyOptions options) {
    ptyFinish(run);
    run = PtyRun{};
    start(options);
  }

  bool showsNamePrompt() { return ptyRowHas(run, 9, "Your Name?"); }
  bool showsConfirmation() { return ptyRowHas(run, 13, "OK? (Yes/No/Quit)"); }

  // The keyboard mode given back as well.
  void expectTerminalAsFound() {
    PtyTest::expectTerminalAsFound();
    EXPECT_TRUE(ptyKeyboardAsFound(run));
  }

  // The mode the kind of terminal has is on while the game runs.
  void expectModeOn(PtyKeyboard keyboard) {
    EXPECT_TRUE(run.keyboardAsked) << "the terminal is asked, never guessed from TERM";
    EXPECT_EQ(run.keyboardFlags,
              keyboard == PtyKeyboard::enhanced ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(run.modifyOtherKeys, keyboard == PtyKeyboard::otherKeys ? 2 : 0);
  }

  // Ctrl-Z: the game stops with the terminal and its keyboard mode given
  // back; continued, it takes both again, the mode pushed once.
  void stopAndContinue(PtyKeyboard keyboard) {
    ptyCtrl(run, 'z');
    ASSERT_TRUE(ptyWaitStopped(run));
    EXPECT_TRUE(ptyKeyboardAsFound(run));
    EXPECT_FALSE(run.altScreen);

    ptyContinue(run);
    ASSERT_TRUE(ptyWaitFor(run, [this] { return run.altScreen && showsNamePrompt(); }));
    ptyPump(run, 50);
    expectModeOn(keyboard);
  }
};

TEST_F(KeyboardEndToEnd, EscAndAltKeysAreToldApartWhereTheTerminalCan) {
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    restart({.keyboard = kind.keyboard});
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsNamePrompt(); })) << ptyScreenText(run);
    expectModeOn(kind.keyboard);

    ptyType(run, "bob");
    if (kind.keyboard != PtyKeyboard::none) {
      // Esc and Enter at once: the prompt ignores the Esc and takes the
      // Enter. Where the terminal can tell no Alt key from Esc, this is
      // Alt-Enter, which is dropped.
      ptyKey(run, VTERM_KEY_ESCAPE);
      ptyKey(run, VTERM_KEY_ENTER);
    } else {
      ptyKey(run, VTERM_KEY_ENTER);
    }
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsConfirmation(); })) << ptyScreenText(run);

    // Alt-x comes as 0 and a scan code, which the confirmation takes as No.
    ptyAlt(run, 'x');
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsNamePrompt() && ptyRow(run, 13).empty(); }))
        << ptyScreenText(run);
    ptyType(run, "bob");
    ptyKey(run, VTERM_KEY_ENTER);
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsConfirmation(); })) << ptyScreenText(run);
    ptyKey(run, VTERM_KEY_ESCAPE);  // Quit
    expectEndWith(0);
    expectTerminalAsFound();

    restart({.keyboard = kind.keyboard});
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsNamePrompt(); }));
    ptyCtrl(run, 'c');
    expectEndWith(255);
    expectTerminalAsFound();
  }
}

TEST_F(KeyboardEndToEnd, CtrlZGivesTheKeyboardModeBackAndContinuingTakesItAgain) {
  for (PtyKeyboard keyboard : {PtyKeyboard::enhanced, PtyKeyboard::otherKeys}) {
    restart({.keyboard = keyboard, .jobControl = true});
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsNamePrompt(); }));
    ASSERT_NO_FATAL_FAILURE(stopAndContinue(keyboard));
    ptyType(run, "bob");
    ptyKey(run, VTERM_KEY_ENTER);
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsConfirmation(); }));
    ptyKey(run, VTERM_KEY_ESCAPE);
    expectEndWith(0);
    expectTerminalAsFound();
  }
}

// Each signal that ends a process by default, sent from outside: the
// terminal is given back, and the process ends as that signal ends it.
TEST_F(KeyboardEndToEnd, EveryFatalSignalGivesTheTerminalBack) {
  for (int number : {SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV, SIGABRT}) {
    for (PtyKeyboard keyboard : {PtyKeyboard::enhanced, PtyKeyboard::none}) {
      SCOPED_TRACE(testing::Message() << strsignal(number) << ", mode " << int(keyboard));
      restart({.keyboard = keyboard});
      ASSERT_TRUE(ptyWaitFor(run, [this] { return showsNamePrompt(); }));
      kill(run.gamePid, number);
      expectEndWith(128 + number);
      expectTerminalAsFound();
    }
  }
}

// The game is waiting for the answers, which the terminal holds back.
bool waitUntilAsked(PtyRun& run) {
  if (!ptyWaitFor(run, [&run] { return run.keyboardAsked; })) return false;
  ptyPump(run, 40);  // well inside the wait
  return !run.answersDone;
}

TEST_F(KeyboardEndToEnd, ASignalDuringTheStartUpWaitGivesTheTerminalBack) {
  struct Way {
    int signal;
    int exitCode;
  };
  for (const Way way : {Way{SIGQUIT, 128 + SIGQUIT}, Way{SIGALRM, 128 + SIGALRM},
                        Way{SIGSEGV, 128 + SIGSEGV}, Way{SIGTERM, 255}}) {
    for (PtyKeyboard keyboard : {PtyKeyboard::enhanced, PtyKeyboard::none}) {
      SCOPED_TRACE(testing::Message() << strsignal(way.signal) << ", mode " << int(keyboard));
      restart({.keyboard = keyboard, .answerDelayMs = 200});
      ASSERT_TRUE(waitUntilAsked(run));
      kill(run.gamePid, way.signal);
      expectEndWith(way.exitCode);
      expectTerminalAsFound();
    }
  }
}

TEST_F(KeyboardEndToEnd, AResizeDuringTheStartUpWaitKeepsTheKeyboardMode) {
  restart({.keyboard = PtyKeyboard::enhanced, .answerDelayMs = 150});
  ASSERT_TRUE(waitUntilAsked(run));
  ptyResize(run, 30, 90);
  ASSERT_TRUE(ptyWaitFor(run, [this] { return showsNamePrompt(); })) << ptyScreenText(run);
  expectModeOn(PtyKeyboard::enhanced);
  ptyCtrl(run, 'c');
  expectEndWith(255);
  expectTerminalAsFound();
}

TEST_F(KeyboardEndToEnd, CtrlZDuringTheStartUpWaitPushesTheKeyboardModeOnce) {
  restart({.keyboard = PtyKeyboard::enhanced, .jobControl = true, .answerDelayMs = 150});
  ASSERT_TRUE(waitUntilAsked(run));
  ASSERT_NO_FATAL_FAILURE(stopAndContinue(PtyKeyboard::enhanced));
  ptyCtrl(run, 'c');
  expectEndWith(255);
  expectTerminalAsFound();
}

// The answers ("\x1b[?0u" from the terminal's protocol, then libvterm's
// device attributes) cut inside the attributes by the end of the wait, or
// wholly late: nothing of them reaches the name prompt.
TEST_F(KeyboardEndToEnd, AnswersCutOrLateNeverBecomeKeys) {
  struct Timing {
    const char* name;
    int delayMs;
    std::size_t cutAfter;
    int restMs;
  };
  const std::vector<Timing> timings = {{"cut by the end of the wait", 250, 9, 200},
                                       {"cut after an Esc", 100, 6, 400},
                                       {"wholly late", 450, 0, 0}};
  for (const Timing& timing : timings) {
    SCOPED_TRACE(timing.name);
    restart({.keyboard = PtyKeyboard::enhanced,
             .answerDelayMs = timing.delayMs,
             .answerCutAfter = timing.cutAfter,
             .answerRestMs = timing.restMs});
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsNamePrompt() && run.answersDone; }));
    ptyPump(run, 100);
    ptyType(run, "bob");
    ptyKey(run, VTERM_KEY_ENTER);
    ASSERT_TRUE(ptyWaitFor(run, [this] { return showsConfirmation(); })) << ptyScreenText(run);
    EXPECT_EQ(ptyRow(run, 9), "         Your Name? bob");
    ptyKey(run, VTERM_KEY_ESCAPE);
    expectEndWith(0);
    expectTerminalAsFound();
  }
}

// Typed while "READY !" shows, an Esc is still waiting out its delay in the
// keyboard when the start signal throws the keys away; it must go with them.
// Kept, it would end the round at its first keyboard read, before the typing
// point reaches the screen; the first key typed there must be a hit. On a
// clock ten times as fast, so the seconds of the start signal pass quickly.
TEST_F(KeyboardEndToEnd, EscWhileReadyShowsIsThrownAway) {
  const std::string faketime = findFaketimeLibrary();
  if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed";
  start(
      {.arguments = {"bob", "-s"}, .environment = fakedClock(faketime, "2026-12-08 10:00:00", 10)});
  ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 9, "READY !"); }))
      << ptyScreenText(run);
  ptyKey(run, VTERM_KEY_ESCAPE);
  TypingPoint point;
  ASSERT_TRUE(waitForTypingPoint(run, point)) << ptyScreenText(run);
  ptyType(run, std::string(1, point.expected));
  EXPECT_EQ(waitForKeyEffect(run, point), KeyEffect::hit) << ptyScreenText(run);
  EXPECT_FALSE(ptyRowHas(run, 14, "***.**")) << "the Esc ended the round";
}

}  // namespace
