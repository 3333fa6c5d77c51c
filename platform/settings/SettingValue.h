#pragma once
#include <functional>
#include <map>
#include <string>
#include <variant>

// One stored setting: an int or a text. A key holds one kind at a time.
using SettingValue = std::variant<int, std::string>;
using SettingsMap = std::map<std::string, SettingValue, std::less<>>;
