// marisco-probe buttons OUTDIR: the switch in its check-box and switch modes as
// pictures, and how switches and action buttons answer clicks.
#include "ProbeCommand.h"

#include "vltHelper/ActionPushButton.h"
#include "vltHelper/Switch.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace VltHelper;

namespace {

// Leaves check-box mode before setUp runs, so a scene sets its state on a widget already in switch
// mode and not yet shown.
std::unique_ptr<Switch> textlessSwitch(const std::function<void(Switch &)> &setUp)
{
    auto s = std::make_unique<Switch>();
    s->setCheckbox(false);
    setUp(*s);
    return s;
}

// Shows the switch at its size hint and lets the knob reach the place of its state.
void settle(Switch &s)
{
    s.resize(s.sizeHint());
    s.show();
    // Offscreen windows are exposed at once; the repaint below is what counts.
    (void)QTest::qWaitForWindowExposed(&s);
    s.repaint();
    // Looked up after the repaint, so that an animation started by showing or painting is seen
    // too. Without a running one there is nothing to wait for, and waiting for its signal would
    // cost the full 5 seconds.
    auto *animation = s.findChild<QPropertyAnimation *>();
    if (animation && animation->state() == QAbstractAnimation::Running) {
        QSignalSpy finished(animation, &QAbstractAnimation::finished);
        finished.wait(5000);
    }
}

// Clicks near the left edge at half height, (2, 12) for a height of 24, instead of the widget's
// centre, QTest's default. The height is only meaningful once settle has sized the switch.
void clickAt(Switch &s, Qt::MouseButton button)
{
    QTest::mouseClick(&s, button, Qt::NoModifier, QPoint(2, s.height() / 2));
}

// Saves the pictures first and gives up at the first that fails, then records the answers to
// clicks. These are printed, not judged: an unexpected answer still returns 0.
int runButtons(const QStringList &args)
{
    if (args.size() != 1)
        return probeFail("buttons: give one output folder");
    const QString outDir = args.first();
    QString error;
    if (!probeMakeOutDir(outDir, &error))
        return probeFail(error);
    auto save = [&](QWidget *widget, const QString &name) {
        QSize size;
        return probeSaveWidget(widget, outDir + "/" + name + ".png", &size, &error);
    };

    Switch asCheckBox("Schalter");
    asCheckBox.setChecked(true);
    settle(asCheckBox);
    // Same text, state and sizing as the switch above, so the two pictures can be compared
    // directly.
    QCheckBox plain("Schalter");
    plain.setChecked(true);
    plain.resize(plain.sizeHint());
    if (!save(&asCheckBox, "checkbox") || !save(&plain, "qcheckbox"))
        return probeFail(error);

    // The name is also the picture's file name: "half" is saved as OUTDIR/half.png.
    const std::pair<const char *, std::function<void(Switch &)>> scenes[] = {
        {"on", [](Switch &s) { s.setChecked(true); }},
        {"off", [](Switch &) {}},
        {"half",
         [](Switch &s) {
             s.setTristate(true);
             s.setCheckState(Qt::PartiallyChecked);
             s.setShowingKnobInTristate(false);
         }},
        {"disabled",
         [](Switch &s) {
             s.setChecked(true);
             s.setEnabled(false);
         }},
    };
    for (const auto &[name, setUp] : scenes) {
        std::unique_ptr<Switch> s = textlessSwitch(setUp);
        settle(*s);
        if (!save(s.get(), name))
            return probeFail(error);
    }

    QJsonObject result;
    std::unique_ptr<Switch> clicked = textlessSwitch([](Switch &) {});
    settle(*clicked);
    result["switchSizeHint"] = QJsonArray{clicked->sizeHint().width(), clicked->sizeHint().height()};
    // Attached after settling, so it records the click alone. Each signal adds its checked value
    // to the list: a single signal that reports "on" gives [true], a doubled one would give two
    // entries.
    QSignalSpy clicks(clicked.get(), &QAbstractButton::clicked);
    clickAt(*clicked, Qt::LeftButton);
    QJsonArray clickValues;
    for (const QList<QVariant> &c : clicks)
        clickValues << c.value(0).toBool();
    result["switchClicks"] = clickValues;

    // A fresh switch, untouched by the left click above; it starts off, so true in the result
    // would mean that the right button toggled it.
    std::unique_ptr<Switch> right = textlessSwitch([](Switch &) {});
    settle(*right);
    clickAt(*right, Qt::RightButton);
    result["checkedAfterRightClick"] = right->isChecked();

    QAction saveAction("&Speichern");
    QSignalSpy triggers(&saveAction, &QAction::triggered);
    ActionPushButton push;
    push.setKeepAmpersand(false);
    // Set twice on purpose of the count below: if the second call added another connection, one
    // click would give 2 triggers instead of 1.
    push.setAction(&saveAction);
    push.setAction(&saveAction);
    push.click();
    result["triggersPerClick"] = triggers.count();
    result["pushText"] = push.text();

    probePrintJson(result);
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("buttons", "OUTDIR",
                      "renders switches into OUTDIR/NAME.png (the check-box mode beside a QCheckBox, and "
                      "on, off, half and disabled switches) and prints how switches and an action button "
                      "answer clicks as JSON",
                      runButtons);
