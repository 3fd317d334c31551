// Intentionally empty: a module whose code is all in headers still builds a library.
