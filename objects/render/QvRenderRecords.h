#pragma once
#include "database/core/QvCmColor.h"
#include "graphics/gi/QvGiLightTraits.h"

#include <cstdint>

class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbObject;

// The four shadow values a sun or a light hands its light traits, and the fall-off of a
// point or spot light: the traits' own records.
using LightTraitsRecord = QvGiShadowParameters;
using LightRangeRecord = QvGiLightAttenuation;

// A shadow map size a file may give: a power of two from 64 to 4096. Another leaves the
// size as it was.
bool isShadowMapSize(std::int32_t size);
void takeShadowMapSize(LightTraitsRecord& record, std::int32_t size);

// The values every light hands its traits: on or off, its colour as a true colour of its
// red, green and blue, its intensity and its shadows.
void setStandardLightTraits(QvGiStandardLightTraits* traits, bool on, const QvCmColor& color, double intensity,
                            const LightTraitsRecord& record);

// The oldest release that round-trip data reaches: older files lose the render objects.
inline constexpr int kFirstRoundTripVersion = 17;

// The marker that render objects written to a release older than their class add to their
// "ACAD" extended data: 1000 "AcDbSavedByObjectVersion", 1070 0.
void addSavedByVersionMarker(QvDbObject* object);
// Takes the marker out again: the first 1000 "AcDbSavedByObjectVersion" and the 1070 after
// it; other "ACAD" data stays. False when there was none.
bool removeSavedByVersionMarker(QvDbObject* object);
// Before a save to an older release: erases the object when asked, else marks it up to 2004.
void prepareForOlderRelease(QvDbObject* object, int version, bool erase);
