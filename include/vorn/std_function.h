// std::function, for the handlers that the public headers take. libstdc++'s
// <functional> also brings the searchers, hash tables and algorithms, which
// would cost every program unit that includes a class header; its own
// header of std::function alone is used where there is one.
#pragma once

#include <version>  // names the standard library

#if defined(__GLIBCXX__) && __has_include(<bits/std_function.h>)
#include <bits/std_function.h>
#else
#include <functional>
#endif
