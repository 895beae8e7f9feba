// Stands in for the document part of the demo generator while it is not in the tree: the
// installation is then made without documents.
#include "tools/mkdemo/mkdemo.h"

namespace mkdemo {
void add_demo_documents(const Layout& /*layout*/) {}
}  // namespace mkdemo
