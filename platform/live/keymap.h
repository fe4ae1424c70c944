// X key symbols as the virtual-key codes Windows reports for the same keys (a US layout).
#pragma once

namespace live {

// The virtual-key code of an X keysym (unshifted, as XLookupKeysym gives it with index 0);
// keys Windows has no code for come out as 0xFF, which the program still sees go down and up.
int VirtualKeyOf(unsigned long keysym);
// Shift, Control and Alt also have a left and a right code beside the generic one; 0 for others.
int SidedVirtualKeyOf(unsigned long keysym);

} // namespace live
