// The handle a caller creates and passes to a ShotView; it holds nothing and offers
// nothing (nothing in the program reads the view's layer back).
#pragma once

namespace moravin {

class ShotController final {};

}  // namespace moravin
