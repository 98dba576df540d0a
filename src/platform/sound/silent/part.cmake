# The silent speaker: it needs nothing, and says at exit that the game was
# silent.
