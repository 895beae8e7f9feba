#include "viewer/test_support.h"
