#pragma once

#include <memory>
#include <utility>

// A QObject in shared ownership that is released with deleteLater(): a
// transport can be replaced from inside one of its own callbacks (an exit
// frame that starts a new attach) without being destroyed under its feet.
template <typename T, typename... Args>
std::shared_ptr<T> makeDeferredShared(Args &&...args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *object) { object->deleteLater(); });
}
