#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The program's stand-in for the registry and the WIN.INI profile: string values by key
// path and value name, kept in INI files in the configuration folders with the key and
// value names the program's code gives. Key paths separate their parts with
// backslashes; parts and value names match without regard to letter case, as the
// registry's do; the unnamed default value of a key is stored as "(Default)". Values
// written by hand that hold ";" are quoted, as the INI form reads ";" as a comment.
//
// Files: the user's values in <user config>/Parlinq/Quovel/Registry.ini, the machine's
// in <system config>/Parlinq/Quovel/Registry.ini (usually read-only), the profile in
// <user config>/Parlinq/Quovel/win.ini; <user config> is $XDG_CONFIG_HOME (~/.config),
// <system config> the first of $XDG_CONFIG_DIRS (/etc/xdg).
enum class QvSettingsRoot
{
  Machine,
  User,
};

// The value, or nothing when the key or the value is absent.
std::optional<std::u16string> readSettingsString(QvSettingsRoot root, std::u16string_view keyPath,
                                                 std::u16string_view valueName);
bool settingsKeyExists(QvSettingsRoot root, std::u16string_view keyPath);
// Whether values can be stored under the root (its file can be written).
bool settingsWritable(QvSettingsRoot root);
// Stores the value, making the key when it is missing; false when the file cannot be written.
bool writeSettingsString(QvSettingsRoot root, std::u16string_view keyPath, std::u16string_view valueName,
                         std::u16string_view value);
// A value name and its value.
struct QvSettingsValue
{
  std::u16string_view name;
  std::u16string_view value;
};
// Stores the values under the key as writeSettingsString does, in one write of the file.
bool writeSettingsStrings(QvSettingsRoot root, std::u16string_view keyPath, std::span<const QvSettingsValue> values);

// A profile value read as a decimal integer, as the Win32 profile reader does: leading
// digits (after blanks and an optional minus sign) count, anything else gives 0; a
// missing value gives the default.
int readProfileInt(std::u16string_view section, std::u16string_view key, int defaultValue);

// The folder that holds the user's files of the store ("<user config>/Parlinq/Quovel"),
// where the program also keeps its settings file.
std::string userSettingsFolder();

// Moves every file of the store under other folders (a portable installation, a test);
// empty names return to the defaults above.
void setSettingsFolders(const std::string& userFolder, const std::string& machineFolder);
