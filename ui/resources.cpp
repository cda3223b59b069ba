#include "resources.h"

#include <QtGlobal>

static void initFusatoResources()
{
    Q_INIT_RESOURCE(fusato);
}

namespace fusato {

void initUiResources()
{
    static const bool done = [] {
        initFusatoResources();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace fusato
