// A library named "vlttune" without the table function: the bridge must refuse it
// with its loading text.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int vltTuneSomethingElse()
{
    return 0;
}
