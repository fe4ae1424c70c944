// The framework state record, zero until InitFramework runs.
#include "app/framework.h"

AppStateData AppState;
