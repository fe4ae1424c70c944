// The product's globals back at their process-start values, so that tests can run one after
// another in one process without one test's state reaching the next.
#pragma once

// Releases what the product still holds (image surfaces, the display object's interfaces)
// while the stand-in still knows those objects, then sets every global of the product to what
// static initialisation gives it. Call it before host::Reset().
void ResetProductState();
