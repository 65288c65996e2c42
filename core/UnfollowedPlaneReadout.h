#pragma once

#include <QString>

// The four display strings of an aircraft row.
struct UnfollowedPlaneReadout
{
    QString typeBadge;
    QString modelName;
    QString altitudeText;
    QString speedText;

    friend bool operator==(const UnfollowedPlaneReadout &,
                           const UnfollowedPlaneReadout &) = default;
};
