#pragma once

#include <string>

// The Windows calls behind the registered browser and mailer. Only built on Windows.
namespace winlaunch {

// The default value of HKEY_CLASSES_ROOT\keyPath with environment strings expanded; empty when the
// key or its value is missing or is no text.
std::wstring registeredCommand(const std::wstring& keyPath);

// Whether a file of this name exists.
bool fileExists(const std::wstring& path);

// Starts the command line as a new process, its window shown normally and given the focus, without a
// shell; the program neither waits for it nor looks at its result. False when it could not start.
bool startProcess(const std::wstring& commandLine);

} // namespace winlaunch
