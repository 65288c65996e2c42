#pragma once

#include <QString>

// Where the alerts of watched aircraft and emergencies go: the desktop's
// notification service in the application, a recorder in tests.
class AlertNotifier
{
public:
    virtual ~AlertNotifier() = default;
    // Posts one notice and returns at once; a notice nobody can show is dropped.
    virtual void notify(const QString &summary, const QString &body) = 0;
};
