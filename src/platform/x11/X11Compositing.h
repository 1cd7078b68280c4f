#pragma once

namespace tavilo {

// Whether a compositing manager runs on the X display the application uses. Without one a
// window's transparent pixels show black, so a panel of another shape than a rectangle must
// cut its shape out of the window instead.
bool x11CompositorRunning();

} // namespace tavilo
