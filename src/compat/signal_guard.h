#ifndef COMPAT_SIGNAL_GUARD_H
#define COMPAT_SIGNAL_GUARD_H

// The signals that would end or stop the program while it holds something
// that it must give back first (the terminal, for the key wait): caught for
// a while, then their actions and the signal mask are put back as they were.
//
// The rule for every handler here, and for the hooks they call: only
// async-signal-safe functions, and errno as the handler found it. A handler
// holds back every other signal but SIGTTOU while it runs, as run_held does.

namespace compat {

// What the program does when a caught signal comes. Each hook runs in a
// signal handler.
struct signal_hooks {
    void (*dying)();    // a signal is about to end the process by its default action
    void (*stopping)(); // SIGTSTP is about to stop the process
    void (*going_on)(); // continued (SIGCONT), or a stop did not take place
};

// Catches, until release_signals: every signal whose default action ends the
// process or dumps core, which dies of that signal once dying() has run,
// before any signal held back meanwhile is handled; SIGTSTP, which stops it
// once stopping() has run, unless a SIGCONT came meanwhile; and SIGCONT,
// which runs going_on(), as does a stop that did not take place (one the
// system discarded, with no shell to continue the process group, or one a
// SIGCONT overtook). SIGCONT is let through even where it came blocked. A signal ignored when the
// program started (nohup) stays ignored. Interrupted reads and writes go on (SA_RESTART).
void catch_signals(const signal_hooks& hooks);

// Puts back the actions and the mask as catch_signals found them.
void release_signals();

// Runs f with every signal but SIGTTOU held back, so that no handler finds
// what f changes half done. A change to the terminal from the background
// still stops the process (SIGTTOU).
void run_held(void (*f)());

} // namespace compat

#endif
