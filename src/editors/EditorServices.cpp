#include "editors/EditorServices.h"

namespace kl {

EditorServices& editorServices()
{
    static EditorServices services;
    return services;
}

} // namespace kl
