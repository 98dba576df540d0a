# The Windows console front end: kernel32 and user32 alone, which every
# Windows has.
