// What ThreadSanitizer cannot see in Debian's QtCore, which is not built for it: the hand-offs through which
// Qt passes work from one thread to another. Linked into a test program built with -fsanitize=thread, this
// library tells ThreadSanitizer about them through its annotation interface:
// - posting an event (QCoreApplication::postEvent) happens before its delivery (any QCoreApplication::notify);
// - QWaitCondition::wait releases its mutex and takes it again (QMutex's own lock and unlock are annotated by
//   Qt's headers, which are compiled into our code);
// - the end of a started QThread happens before a QThread::wait that sees it.
// The calls from our code to QtCore are wrapped here (the program's definitions take precedence over the
// library's); the wrappers call the library's own functions. Nothing else of QtCore is modelled: accesses made
// inside QtCore and GLib themselves are left to the suppressions file.
#pragma once

namespace ThreadSanitizerHandOffs {

/// Whether the hand-offs are told to ThreadSanitizer: true unless the environment variable
/// TM_TSAN_HANDOFFS is "off" (the positive control shows with it that each model matters).
bool Enabled();

} // namespace ThreadSanitizerHandOffs
