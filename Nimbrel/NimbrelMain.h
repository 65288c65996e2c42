#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Process entry: help, interrupt handler, options split off before parsing,
// then the application.
class NimbrelMain
{
public:
    static int main(int argc, char **argv);

    // Removes every `flag <value>` pair from `args` (a later pair wins) and
    // returns the last value. A flag that is the last element stays in place.
    static std::optional<QString> takeOptionValue(QStringList &args, QStringView flag);

    // True when any element, the program path and values included, asks for help.
    static bool wantsHelp(const QStringList &args);
};
