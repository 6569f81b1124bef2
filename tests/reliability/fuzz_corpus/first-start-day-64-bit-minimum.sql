UPDATE System SET FirstRun = 1, FirstRunDateInteger = -9223372036854775808;
