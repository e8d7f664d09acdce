/*
 * Keeps a list of notifications and shows each one by starting an external program once its time
 * has come. OnFrame first collects the programs that have ended, then walks the pending list and
 * passes the due entries to Deliver, which builds the command line, spawns it and records the
 * process with its message. Reap looks at those records in later frames without waiting, and logs
 * the message of a program that failed. The chosen program is shared by the whole process, while
 * the two lists belong to each component.
 */
#include "framework/services/NotificationComponent.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/core/Log.hpp"

extern char** environ;

namespace QuorvelFramework::Runtime {

namespace {

// When this is set, Command looks no further: if it cannot be started, Deliver logs the message
// and does not fall back to the programs on the path.
std::string s_DeliveryProgram;

// The first of these found on the path; empty when none is.
std::string FindOnPath(std::initializer_list<std::string_view> names) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return {};
    }
    for (std::string_view name : names) {
        std::string_view rest = path;
        while (!rest.empty()) {
            // Without a further colon, substr takes all that is left. For "/usr/bin:/bin" the loop
            // tries "/usr/bin", then "/bin", and then ends because the rest is empty.
            const std::size_t colon = rest.find(':');
            const std::filesystem::path candidate =
                std::filesystem::path(std::string(rest.substr(0, colon))) / name;
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
        }
    }
    return {};
}

// A text as a GVariant string literal, as gdbus reads its arguments.
std::string VariantText(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // Both characters would otherwise end or change the literal: it's becomes 'it\'s'.
        if (c == '\'' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

// The command line that shows one notification.
std::vector<std::string> Command(std::string_view title, std::string_view message) {
    if (!s_DeliveryProgram.empty()) {
        return {s_DeliveryProgram, std::string(title), std::string(message)};
    }
    if (std::string notify = FindOnPath({"notify-send"}); !notify.empty()) {
        return {notify, "--app-name=Skarden", title.empty() ? "Skarden" : std::string(title),
                std::string(message)};
    }
    if (std::string gdbus = FindOnPath({"gdbus"}); !gdbus.empty()) {
        // gdbus parses the values after the method as GVariant text, so strings carry their own
        // quotes, and the empty array and map name their type because nothing inside them shows
        // it.
        return {gdbus,
                "call",
                "--session",
                "--timeout=5",
                "--dest=org.freedesktop.Notifications",
                "--object-path=/org/freedesktop/Notifications",
                "--method=org.freedesktop.Notifications.Notify",
                "'Skarden'",
                "0",
                "''",
                VariantText(title.empty() ? "Skarden" : title),
                VariantText(message),
                "@as []",
                "@a{sv} {}",
                "-1"};
    }
    // An empty command tells Deliver that there is nothing to run, and it logs the message at
    // once.
    return {};
}

}  // namespace

void NotificationComponent::SetDeliveryProgram(std::string program) {
    s_DeliveryProgram = std::move(program);
}

void NotificationComponent::NotificationMessage(std::string_view title, std::string_view message,
                                                std::chrono::system_clock::time_point fireTime,
                                                bool isRepeat) {
    m_Pending.push_back({std::string(title), std::string(message), fireTime, isRepeat});
}

void NotificationComponent::ClearNotifications() {
    m_Pending.clear();
}

void NotificationComponent::OnApplicationPause(bool paused) {
    if (!paused) {
        ClearNotifications();
    }
}

void NotificationComponent::OnFrame() {
    Reap();
    if (m_Pending.empty()) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    // The index moves on only when the entry stays. Erasing entry 1 of three shifts the last one
    // into place 1, which must be looked at next.
    for (std::size_t i = 0; i < m_Pending.size();) {
        Pending& notification = m_Pending[i];
        if (notification.fireTime > now) {
            ++i;
            continue;
        }
        Deliver(notification);
        if (notification.isRepeat) {
            // Missed days are skipped, not delivered one by one: an entry 50 hours late is shown
            // once, then moved by 24 hours three times, so it is next due in 22 hours.
            while (notification.fireTime <= now) {
                notification.fireTime += kRepeatInterval;
            }
            ++i;
        } else {
            m_Pending.erase(m_Pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// The last Reap still logs the message of a program that has already failed; the clear comes after
// it because the records hold those messages.
void NotificationComponent::OnDestroy() {
    // A program still running is left to finish on its own; the game does not wait for it.
    Reap();
    m_Deliveries.clear();
}

void NotificationComponent::Deliver(const Pending& notification) {
    const std::vector<std::string> command = Command(notification.title, notification.message);
    pid_t process = -1;
    if (!command.empty()) {
        std::vector<char*> argv;
        for (const std::string& argument : command) {
            // These pointers lead into the strings of `command`, which must stay alive and
            // unchanged until the spawn has returned.
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        // argv[0] is used as a path and is not searched for on PATH, so a program given to
        // SetDeliveryProgram needs its path. Failure is a non-zero return value, and the process
        // id is then reset for the check below.
        if (::posix_spawn(&process, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            process = -1;
        }
    }
    if (process < 0) {
        Log::Info("Notification: {0}", notification.message);
        return;
    }
    m_Deliveries.push_back({process, notification.message});
}

void NotificationComponent::Reap() {
    std::erase_if(m_Deliveries, [](const Delivery& delivery) {
        int status = 0;
        const pid_t done = ::waitpid(delivery.process, &status, WNOHANG);
        // Zero means the program is still running, so the record is kept for a later frame.
        if (done == 0) {
            return false;
        }
        // The order matters: `status` is only meaningful when waitpid returned a process, and the
        // exit code only when the program was not ended by a signal.
        if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // No notification service answered (no desktop session): the log keeps it.
            Log::Info("Notification: {0}", delivery.message);
        }
        return true;
    });
}

}  // namespace QuorvelFramework::Runtime
