#pragma once
// The application object of a program that wants to know whether it already
// runs: the first instance of a group (same program, same executable, same user
// as the options say) becomes the primary and owns a shared block and a local
// server named after the group; later starts become secondary instances that
// can hand messages to the primary, or announce themselves and end.
//
// Joining is a step of its own after construction, so that the program can
// first set the organisation and application names the group name is made of.
// GUI thread only; the signals are emitted there.
#include <QApplication>
#include <QByteArray>

namespace VltHelper {

class SingleApplicationPrivate;

class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    // Option bits of joinInstanceGroup.
    enum Option {
        PerUser = 1,                // the user's name is part of the group name
        NotifyPrimaryOfSecondary = 4,
        ExcludeAppVersion = 8,      // the application version is not
        ExcludeAppPath = 16,        // the executable's path is not
    };

    // With joinGroup the instance joins at once: no secondary instances,
    // options PerUser, 100 ms.
    SingleApplication(int &argc, char **argv, bool joinGroup = true);
    ~SingleApplication() override;

    // Does nothing when already joined. Returns in a primary or an admitted
    // secondary instance; a start that is not admitted announces itself to the
    // primary and ends the process with exit code 0.
    void joinInstanceGroup(bool allowSecondary, int options, int timeoutMs);

    // True when this instance runs no server (a secondary, or not joined).
    bool isSecondaryInstance() const;

    // Secondary: writes the bytes to the primary over the group's connection
    // (made now when there is none) and waits up to the time-out for them to
    // leave; false in the primary and when the bytes could not be written.
    bool sendToPrimary(const QByteArray &message, int timeoutMs);

    // 0 in the primary; in a secondary its number in the group's count.
    uint instanceNumber() const;
    // The group's name (shared block key and server name); empty until joined.
    QString groupName() const;

signals:
    // Primary: a start announced itself ("N"), or a secondary one while
    // NotifyPrimaryOfSecondary is set.
    void instanceStarted();
    // Primary: bytes received from the instance with that number.
    void receivedMessage(uint instanceId, QByteArray message);

private:
    friend class SingleApplicationPrivate;
    SingleApplicationPrivate *d = nullptr;
};

} // namespace VltHelper
