#ifndef COMPAT_CP1251_CP866_H
#define COMPAT_CP1251_CP866_H

namespace compat {

// The CP866 byte for each Windows-1251 byte.
extern const unsigned char cp1251_to_cp866[256];

} // namespace compat

#endif
