#pragma once
// The values of one voice: its recognition settings, its own quantisation
// settings (undefined: the tone table's global ones apply) and the GUI's state
// of the voice.
#include "wave/CQuantSettings.h"
#include "wave/VoiceRecogSettings.h"

#include <QJsonObject>
#include <QVariant>

struct SerArchive;

struct VoiceValues
{
    VoiceValues() { quant.setUndefined(); }

    // recog and quant; the GUI state does not count.
    bool operator==(const VoiceValues &o) const { return recog == o.recog && quant == o.quant; }
    bool operator!=(const VoiceValues &o) const { return !(*this == o); }

    // int32 version 1, the recognition settings, the quantisation settings and the
    // GUI state as a QVariant (a VoiceValuesUserData, whose type this registers).
    // A newer record raises WrongVersionException.
    void serialize(SerArchive &ar);

    // {"recog": {..., "active"}, "quant": {...}}; the GUI state is not written.
    QJsonObject writeJson() const;
    // Defaults first (recognition defaults, quantisation undefined, no GUI state),
    // then "recog" and "quant" where present; each reads only its keys present.
    void readJson(const QJsonValue &value);

    VoiceRecogSettings recog;
    CQuantSettings quant;
    QVariant userData;
};
