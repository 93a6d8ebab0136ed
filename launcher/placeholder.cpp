// Placeholder: removed once the first real source lands here.
