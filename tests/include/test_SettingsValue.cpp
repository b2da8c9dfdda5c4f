// Bools from the settings store and INI files: what is plainly not a bool
// gives the fallback, in both directions.
#include "SettingsValue.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(SettingsValue, BoolsAndWhatIsNoBool)
{
    struct Row
    {
        QVariant value;
        bool fromFalse; // result with fallback false
        bool fromTrue;  // result with fallback true
    };
    const Row rows[] = {
        {QVariant(), false, true},
        {QVariant(true), true, true},
        {QVariant(false), false, false},
        {QVariant("true"), true, true},
        {QVariant(" TRUE "), true, true},
        {QVariant("false"), false, false},
        {QVariant("1"), true, true},
        {QVariant("0"), false, false},
        {QVariant(1), true, true},
        {QVariant(0), false, false},
        {QVariant(2), false, true},
        {QVariant("yes"), false, true},
        {QVariant("banana"), false, true},
        {QVariant(""), false, true},
        {QVariant(QStringList{"true", "false"}), false, true},
        {QVariant(1.0), false, true},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(settingsBool(r.value, false), r.fromFalse) << r.value.toString().toStdString();
        EXPECT_EQ(settingsBool(r.value, true), r.fromTrue) << r.value.toString().toStdString();
    }
}
