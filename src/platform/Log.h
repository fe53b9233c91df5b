#pragma once

#include <QString>

#include <functional>

// The program's log. Every line goes to standard error with a time stamp and the process id,
// the way the system log of a desktop session picks it up; tests catch the lines with a
// Log::ScopedCapture.
//
// The macros give the fixed line forms of the code base:
//   QLM_ERROR(message)               "Error(%s): %@"            then carries on (the caller fails)
//   QLM_WARNING(message)             "Error(%s): Warning: %@"   repaired stored data
//   QLM_INFO(message)                "Info(%s): %@"             a step that went well
//   QLM_ASSERT(condition, message)   "QLMAssert failed (%s, %d): %@"  then ends the program
//   QLM_CRASH(message)               "QLMCrash crashed app (%s, %d): %@"  then ends the program
//   QLM_UNLIKELY_CONTINUE(message)   "UnlikelyContinue(%s): %@" the caller skips the entry
//   qlm_log(message)                 "qlm_log(%s:%d): %@"       file name and line
//   qlm_assert(condition, message)   "qlm_assert(%s:%d): %@"    then ends the program
// where %s is the function's signature (or the source file's name for the qlm_ forms).

namespace platform::Log {

// Writes one line to the log.
void write(const QString &line);

void error(const char *signature, const QString &message);
void warning(const char *signature, const QString &message);
void info(const char *signature, const QString &message);
void unlikelyContinue(const char *signature, const QString &message);
[[noreturn]] void assertFailed(const char *signature, int line, const QString &message);
[[noreturn]] void crash(const char *signature, int line, const QString &message);
void qlmLog(const char *file, int line, const QString &message);
[[noreturn]] void qlmAssertFailed(const char *file, int line, const QString &message);

// While it lives, every line written is also handed to the handler (on the writing thread).
class ScopedCapture
{
public:
    explicit ScopedCapture(std::function<void(const QString &line)> handler);
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture &) = delete;
    ScopedCapture &operator=(const ScopedCapture &) = delete;

private:
    int m_id;
};

} // namespace platform::Log

#define QLM_ERROR(message) ::platform::Log::error(Q_FUNC_INFO, (message))
#define QLM_WARNING(message) ::platform::Log::warning(Q_FUNC_INFO, (message))
#define QLM_INFO(message) ::platform::Log::info(Q_FUNC_INFO, (message))
#define QLM_UNLIKELY_CONTINUE(message) ::platform::Log::unlikelyContinue(Q_FUNC_INFO, (message))
#define QLM_ASSERT(condition, message)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::platform::Log::assertFailed(Q_FUNC_INFO, __LINE__, (message));                       \
        }                                                                                          \
    } while (false)
#define QLM_CRASH(message) ::platform::Log::crash(Q_FUNC_INFO, __LINE__, (message))
#define qlm_log(message) ::platform::Log::qlmLog(__FILE__, __LINE__, (message))
#define qlm_assert(condition, message)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::platform::Log::qlmAssertFailed(__FILE__, __LINE__, (message));                       \
        }                                                                                          \
    } while (false)
