// The presenter seam: where presentations of the screen go.
#include "platform/host/presenter.h"

#include "platform/host/core.h"

namespace host {
namespace {
Presenter* installed = nullptr;
// A fresh machine runs on the deterministic platform again.
const bool registered = [] {
    OnReset([] { installed = nullptr; });
    return true;
}();
} // namespace

void SetPresenter(Presenter* presenter) {
    installed = presenter;
}

Presenter* InstalledPresenter() {
    return installed;
}

} // namespace host
