// The core's static objects. They are defined in this one file, in this order, because the
// dummy block is a component that refers to nothing but the registry, and the null ports
// must exist before any lookup can return them. Their priority puts them before every client
// static and before the log, which is destroyed first at exit: nothing here may log.
#include "core/component.h"

namespace Sgl {

output output::_null SGL_INIT_PRIORITY(SGL_INIT_PRIO_CORE)(true);
input input::_null SGL_INIT_PRIORITY(SGL_INIT_PRIO_CORE)(true);
Block Component::DummyBlock SGL_INIT_PRIORITY(SGL_INIT_PRIO_CORE);

}  // namespace Sgl
