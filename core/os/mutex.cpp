#include "core/os/mutex.h"

Mutex &get_global_mutex() {
	// A function-local static is ready whenever the first report or print
	// needs it, even during static initialisation of other files.
	static Mutex global_mutex;
	return global_mutex;
}

void global_mutex_lock() {
	get_global_mutex().lock();
}

void global_mutex_unlock() {
	get_global_mutex().unlock();
}
